// Text contrast as painted: every text in view against the pixels behind it in a
// screenshot, so glass, gradients and artwork count as they are shown.

/**
 * The texts in view that a customer reads, one entry per line box: the text, its box,
 * its colour with the opacity it is painted at, and whether it is large text.
 * Pictures (artwork monograms), disabled controls and texts covered by another
 * surface (the sticky toolbar, a toast) are left out.
 */
export function textsInView(browser) {
  return browser.execute(() => {
    const parseColour = (text) => text.match(/[\d.]+/g).map(Number);
    // Wholly inside every box that clips it: a scrolled-away part of a line is not shown.
    const insideClips = (element, box) => {
      for (let ancestor = element.parentElement; ancestor; ancestor = ancestor.parentElement) {
        const style = getComputedStyle(ancestor);
        if (style.overflowX === "visible" && style.overflowY === "visible") continue;
        const clip = ancestor.getBoundingClientRect();
        if (box.top < clip.top - 1 || box.bottom > clip.bottom + 1 || box.left < clip.left - 1 || box.right > clip.right + 1) return false;
      }
      return true;
    };
    const texts = [];
    const walker = document.createTreeWalker(document.getElementById("root"), NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.trim();
      const element = node.parentElement;
      if (!text || element.closest(".hvt-art, .hvt-visually-hidden, :disabled, [aria-disabled=true], option")) continue;
      const style = getComputedStyle(element);
      if (style.visibility !== "visible") continue;
      let opacity = 1;
      for (let ancestor = element; ancestor; ancestor = ancestor.parentElement) opacity *= Number(getComputedStyle(ancestor).opacity);
      if (opacity === 0) continue;
      const [red, green, blue, alpha = 1] = parseColour(style.color);
      const size = Number.parseFloat(style.fontSize);
      const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const box of range.getClientRects()) {
        if (box.width < 4 || box.height < 6) continue;
        if (box.left < 0 || box.top < 0 || box.right > window.innerWidth || box.bottom > window.innerHeight) continue;
        if (!insideClips(element, box)) continue;
        const points = [[0.5, 0.5], [0.05, 0.1], [0.95, 0.1], [0.05, 0.9], [0.95, 0.9]];
        const uncovered = points.every(([x, y]) => {
          const covering = document.elementFromPoint(box.left + box.width * x, box.top + box.height * y);
          return covering && (element.contains(covering) || covering.contains(element));
        });
        if (!uncovered) continue;
        texts.push({
          text: text.slice(0, 40),
          colour: [red, green, blue],
          alpha: alpha * opacity,
          large,
          box: { left: Math.ceil(box.left), top: Math.ceil(box.top), right: Math.floor(box.right), bottom: Math.floor(box.bottom) },
        });
      }
    }
    return texts;
  });
}

/**
 * The placeholders in view: the words an empty field shows, as one line at the start of its
 * content box, centred in it, as wide as the words are in the field's font. The web view
 * computes no style of `::placeholder`, so their colour comes from the pixels
 * (`withPlaceholderColours`).
 */
export function placeholdersInView(browser) {
  return browser.execute(() => {
    const insideClips = (element, box) => {
      for (let ancestor = element.parentElement; ancestor; ancestor = ancestor.parentElement) {
        const style = getComputedStyle(ancestor);
        if (style.overflowX === "visible" && style.overflowY === "visible") continue;
        const clip = ancestor.getBoundingClientRect();
        if (box.top < clip.top - 1 || box.bottom > clip.bottom + 1 || box.left < clip.left - 1 || box.right > clip.right + 1) return false;
      }
      return true;
    };
    const measure = document.createElement("canvas").getContext("2d");
    const placeholders = [];
    const fields = [...document.querySelectorAll("#root :is(input, textarea)")];
    fields.forEach((field, index) => {
      const text = (field.getAttribute("placeholder") ?? "").trim();
      if (!text || field.value !== "" || field.disabled) return;
      const style = getComputedStyle(field);
      if (style.visibility !== "visible") return;
      let opacity = 1;
      for (let ancestor = field; ancestor; ancestor = ancestor.parentElement) opacity *= Number(getComputedStyle(ancestor).opacity);
      if (opacity === 0) return;
      const px = (name) => Number.parseFloat(style.getPropertyValue(name));
      const frame = field.getBoundingClientRect();
      const content = {
        left: frame.left + px("border-left-width") + px("padding-left"),
        right: frame.right - px("border-right-width") - px("padding-right"),
        top: frame.top + px("border-top-width") + px("padding-top"),
        bottom: frame.bottom - px("border-bottom-width") - px("padding-bottom"),
      };
      measure.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const size = Number.parseFloat(style.fontSize);
      const middle = (content.top + content.bottom) / 2;
      const box = {
        left: content.left,
        right: Math.min(content.left + measure.measureText(text).width, content.right),
        top: middle - size * 0.6,
        bottom: middle + size * 0.6,
      };
      if (box.right - box.left < 4 || box.left < 0 || box.top < 0 || box.right > window.innerWidth || box.bottom > window.innerHeight) return;
      if (!insideClips(field, box)) return;
      const points = [[0.5, 0.5], [0.05, 0.1], [0.95, 0.1], [0.05, 0.9], [0.95, 0.9]];
      const at = ([x, y]) => document.elementFromPoint(box.left + (box.right - box.left) * x, box.top + (box.bottom - box.top) * y);
      if (!points.every((point) => at(point) === field)) return;
      placeholders.push({
        text: `${text.slice(0, 40)} (placeholder)`,
        field: index,
        large: size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700),
        box: { left: Math.ceil(box.left), top: Math.ceil(box.top), right: Math.floor(box.right), bottom: Math.floor(box.bottom) },
      });
    });
    return placeholders;
  });
}

const distance = (first, second) => Math.hypot(first[0] - second[0], first[1] - second[1], first[2] - second[2]);

/**
 * The placeholders with the colour they are painted in. Their fields' font is enlarged until
 * the strokes cover whole pixels, and `frame()` paints them once as they are and once
 * without their words: in each field's visible content box, where the two differ
 * most, the first shows the text's colour, whatever the glass lets through around it. The
 * fields get their own font size back.
 */
export async function withPlaceholderColours(browser, placeholders, frame) {
  if (placeholders.length === 0) return [];
  const indices = placeholders.map((placeholder) => placeholder.field);
  const boxes = await browser.execute((chosen) => {
    const fields = [...document.querySelectorAll("#root :is(input, textarea)")];
    return chosen.map((index) => {
      const field = fields[index];
      field.style.setProperty("font-size", "40px", "important");
      const style = getComputedStyle(field);
      const px = (name) => Number.parseFloat(style.getPropertyValue(name));
      const frame = field.getBoundingClientRect();
      const box = {
        left: frame.left + px("border-left-width") + px("padding-left"),
        right: frame.right - px("border-right-width") - px("padding-right"),
        top: frame.top + px("border-top-width") + px("padding-top"),
        bottom: frame.bottom - px("border-bottom-width") - px("padding-bottom"),
      };
      // Only what shows of it: inside every box that clips it and the window.
      for (let ancestor = field.parentElement; ancestor; ancestor = ancestor.parentElement) {
        const clipping = getComputedStyle(ancestor);
        if (clipping.overflowX === "visible" && clipping.overflowY === "visible") continue;
        const clip = ancestor.getBoundingClientRect();
        box.left = Math.max(box.left, clip.left);
        box.right = Math.min(box.right, clip.right);
        box.top = Math.max(box.top, clip.top);
        box.bottom = Math.min(box.bottom, clip.bottom);
      }
      return {
        left: Math.ceil(Math.max(box.left, 0)),
        right: Math.floor(Math.min(box.right, window.innerWidth)),
        top: Math.ceil(Math.max(box.top, 0)),
        bottom: Math.floor(Math.min(box.bottom, window.innerHeight)),
      };
    });
  }, indices);
  let shown;
  let hidden;
  try {
    shown = await frame();
    // The web view does not restyle a placeholder for a rule added later: the words go instead.
    await browser.execute((chosen) => {
      const fields = [...document.querySelectorAll("#root :is(input, textarea)")];
      for (const index of chosen) {
        fields[index].dataset.testPlaceholder = fields[index].getAttribute("placeholder");
        fields[index].setAttribute("placeholder", "");
      }
    }, indices);
    hidden = await frame();
  } finally {
    await browser.execute((chosen) => {
      const fields = [...document.querySelectorAll("#root :is(input, textarea)")];
      for (const index of chosen) {
        const field = fields[index];
        field.style.removeProperty("font-size");
        if (field.dataset.testPlaceholder === undefined) continue;
        field.setAttribute("placeholder", field.dataset.testPlaceholder);
        delete field.dataset.testPlaceholder;
      }
    }, indices);
  }
  return placeholders.map((placeholder, i) => {
    const { left, top, right, bottom } = boxes[i];
    let colour = [0, 0, 0];
    let farthest = -1;
    for (let y = top; y < bottom; y += 1) {
      for (let x = left; x < right; x += 1) {
        const at = (y * shown.width + x) * shown.channels;
        const painted = [shown.data[at], shown.data[at + 1], shown.data[at + 2]];
        const apart = distance(painted, [hidden.data[at], hidden.data[at + 1], hidden.data[at + 2]]);
        if (apart > farthest) [farthest, colour] = [apart, painted];
      }
    }
    // Read from the pixels, the colour is painted with its opacity already.
    return { text: placeholder.text, colour, alpha: 1, large: placeholder.large, box: placeholder.box };
  });
}

const linear = (channel) => {
  const value = channel / 255;
  return value <= 0.03928 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4;
};
const luminance = ([red, green, blue]) => 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
const ratio = (first, second) => (Math.max(first, second) + 0.05) / (Math.min(first, second) + 0.05);

/**
 * The contrast of a text against what is painted behind it. Inside the text's box most
 * pixels are background; those that differ most from the text's colour are surely
 * background, so the pixel at 40% of that order stands for the background, the worst
 * part of a gradient included.
 */
export function paintedContrast(image, { colour, alpha, box }) {
  const pixels = [];
  for (let y = box.top; y < box.bottom; y += 1) {
    for (let x = box.left; x < box.right; x += 1) {
      const at = (y * image.width + x) * image.channels;
      pixels.push([image.data[at], image.data[at + 1], image.data[at + 2]]);
    }
  }
  const textLuminance = luminance(colour);
  pixels.sort((first, second) => ratio(luminance(second), textLuminance) - ratio(luminance(first), textLuminance));
  const background = pixels[Math.floor(pixels.length * 0.4)];
  // A translucent text is painted over that background.
  const painted = colour.map((channel, index) => channel * alpha + background[index] * (1 - alpha));
  return { ratio: ratio(luminance(painted), luminance(background)), background };
}

/** The texts in view whose painted contrast is below what their size asks (4.5:1, or 3:1 for large text). */
export function lowContrastTexts(image, texts) {
  const low = [];
  for (const text of texts) {
    const needed = text.large ? 3 : 4.5;
    const { ratio: found, background } = paintedContrast(image, text);
    if (found < needed) low.push(`«${text.text}» ${found.toFixed(2)}:1 (rgb ${text.colour.join(" ")} on ${background.join(" ")})`);
  }
  return low;
}
