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
