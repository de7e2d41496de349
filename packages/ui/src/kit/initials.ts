/** The first character of each of the first two pieces, in upper case. */
function firstLetters(pieces: readonly string[]): string {
  return pieces
    .slice(0, 2)
    .map((piece) => String.fromCodePoint(piece.codePointAt(0)!).toUpperCase())
    .join("");
}

const piecesOf = (text: string) => text.split(/\s+/).filter((piece) => piece !== "");

/** A person's initials: «mario de rossi» gives «MD». */
export function initialsOf(name: string): string {
  return firstLetters(piecesOf(name));
}

/** Up to two capital initials of a product title, leaving out the word DEMO unless nothing else is left. */
export function monogramOf(title: string): string {
  const pieces = piecesOf(title).filter((piece) => piece.toUpperCase() !== "DEMO");
  return firstLetters(pieces.length > 0 ? pieces : [title].filter((whole) => whole !== ""));
}
