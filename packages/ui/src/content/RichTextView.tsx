import type { ReactNode } from "react";
import type { RichBlock, RichInline, RichText } from "../records";
import { ExternalLink } from "./ExternalLink";

type OpenLink = (href: string) => void;

function inlines(content: readonly RichInline[], onOpenLink: OpenLink): ReactNode[] {
  return content.map((inline, i) => {
    switch (inline.type) {
      case "text":
        return inline.text;
      case "strong":
        return <strong key={i}>{inlines(inline.content, onOpenLink)}</strong>;
      case "emphasis":
        return <em key={i}>{inlines(inline.content, onOpenLink)}</em>;
      case "link":
        return (
          <ExternalLink key={i} href={inline.href} onOpenLink={onOpenLink}>
            {inlines(inline.content, onOpenLink)}
          </ExternalLink>
        );
      case "line_break":
        return <br key={i} />;
      default:
        return null;
    }
  });
}

function block(entry: RichBlock, key: number, onOpenLink: OpenLink): ReactNode {
  switch (entry.type) {
    case "paragraph":
      return <p key={key}>{inlines(entry.content, onOpenLink)}</p>;
    case "list": {
      const List = entry.ordered ? "ol" : "ul";
      return (
        <List key={key}>
          {entry.items.map((item, i) => (
            <li key={i}>{inlines(item, onOpenLink)}</li>
          ))}
        </List>
      );
    }
    default:
      // A block of a kind this page does not know shows nothing.
      return null;
  }
}

export function RichTextView({ doc, onOpenLink }: { doc: RichText; onOpenLink: OpenLink }) {
  return <div className="hvt-rich-text">{doc.blocks.map((entry, i) => block(entry, i, onOpenLink))}</div>;
}
