/**
 * The pixels of the refraction filter's displacement map: inside a square with
 * rounded corners, red and green push outwards along the nearest edge's normal,
 * smoothly from nothing at `width` inside the edge to full strength on it.
 * Radius and width are fractions of the size.
 */
export function displacementPixels(size = 256, radius = 0.16, width = 0.22): Uint8ClampedArray<ArrayBuffer> {
  const pixels = new Uint8ClampedArray(size * size * 4);
  const inner = 0.5 - radius;
  for (let j = 0; j < size; j++) {
    const v = j / (size - 1);
    for (let i = 0; i < size; i++) {
      const u = i / (size - 1);
      const qx = Math.abs(u - 0.5) - inner;
      const qy = Math.abs(v - 0.5) - inner;
      const ox = Math.max(qx, 0);
      const oy = Math.max(qy, 0);
      const f = Math.hypot(ox, oy);
      const depth = radius - (f + Math.min(Math.max(qx, qy), 0));
      let nx = f > 0 ? ox / f : qx > qy ? 1 : 0;
      let ny = f > 0 ? oy / f : qx > qy ? 0 : 1;
      if (u < 0.5) nx = -nx;
      if (v < 0.5) ny = -ny;
      const g = Math.max(0, 1 - depth / width);
      const strength = g * g * (3 - 2 * g);
      const at = (j * size + i) * 4;
      pixels[at] = 128 - nx * strength * 127;
      pixels[at + 1] = 128 - ny * strength * 127;
      pixels[at + 2] = 128;
      pixels[at + 3] = 255;
    }
  }
  return pixels;
}

/** The map as a PNG data address, or the empty text where the page cannot draw. */
export function makeDisplacementMap(size = 256, radius = 0.16, width = 0.22): string {
  try {
    const canvas = document.createElement("canvas");
    canvas.width = size;
    canvas.height = size;
    const context = canvas.getContext("2d");
    if (!context) return "";
    context.putImageData(new ImageData(displacementPixels(size, radius, width), size, size), 0, 0);
    return canvas.toDataURL("image/png");
  } catch {
    return "";
  }
}
