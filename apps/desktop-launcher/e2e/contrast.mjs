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
