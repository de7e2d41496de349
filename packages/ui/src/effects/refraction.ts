import { makeDisplacementMap } from "./displacementMap";

const SVG = "http://www.w3.org/2000/svg";
export const REFRACTION_FILTER_ID = "hvt-refract";

function svgElement(doc: Document, name: string, attributes: Record<string, string>): SVGElement {
  const element = doc.createElementNS(SVG, name) as SVGElement;
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  return element;
}

/** Adds the filter that tier-1 glass refracts its background through, once per document. */
export function installRefractionFilter(doc: Document): void {
  if (doc.getElementById(REFRACTION_FILTER_ID)) return;
  const scale = getComputedStyle(doc.documentElement).getPropertyValue("--hvt-glass-refraction").trim() || "40";
  const holder = svgElement(doc, "svg", { class: "hvt-filter-defs", width: "0", height: "0", "aria-hidden": "true" });
  const filter = svgElement(doc, "filter", {
    id: REFRACTION_FILTER_ID,
    x: "0",
    y: "0",
    width: "100%",
    height: "100%",
    "color-interpolation-filters": "sRGB",
  });
  filter.append(
    svgElement(doc, "feImage", {
      x: "0",
      y: "0",
      width: "100%",
      height: "100%",
      preserveAspectRatio: "none",
      result: "map",
      href: makeDisplacementMap(),
    }),
    svgElement(doc, "feDisplacementMap", {
      in: "SourceGraphic",
      in2: "map",
      scale,
      xChannelSelector: "R",
      yChannelSelector: "G",
    }),
  );
  holder.append(filter);
  doc.body.append(holder);
}

// A red square under an element whose backdrop passes through a filter that floods it green.
const PROBE_IMAGE = `data:image/svg+xml,${encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><filter id="f"><feFlood flood-color="#0f0"/></filter>' +
    '<foreignObject width="4" height="4"><div xmlns="http://www.w3.org/1999/xhtml" style="height:4px;background:#f00">' +
    '<div style="height:4px;backdrop-filter:url(#f)"></div></div></foreignObject></svg>',
)}`;

/**
 * Whether the engine paints a reference filter behind an element, found by painting one
 * and reading the pixels back: engines that accept such a filter may still drop the
 * whole backdrop filter that holds it.
 */
export async function paintsRefraction(doc: Document): Promise<boolean> {
  try {
    const image = new Image();
    image.src = PROBE_IMAGE;
    await image.decode();
    const canvas = doc.createElement("canvas");
    canvas.width = canvas.height = 4;
    const context = canvas.getContext("2d");
    if (!context) return false;
    context.drawImage(image, 0, 0);
    const [red, green] = context.getImageData(2, 2, 1, 1).data;
    return green > 200 && red < 50;
  } catch {
    // No image, or a canvas that may not be read: the plain blur.
    return false;
  }
}

/** Marks the document's root when tier-1 glass may refract: the stylesheet then adds the filter. */
export async function markRefraction(doc: Document): Promise<void> {
  if (await paintsRefraction(doc)) doc.documentElement.dataset.refraction = "rendered";
}
