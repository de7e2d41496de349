// @vitest-environment node
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { sharedMessages } from "./i18n/sharedMessages";
import { errorKey } from "./ipcError";
import {
  actionKey,
  announcementKindKey,
  archKey,
  badgeKey,
  categoryKey,
  channelKey,
  formatKey,
  kindKey,
  osKey,
  reasonKey,
  secondaryKey,
  stateKey,
} from "./keys";
import type { ActionReason } from "./records";

const { enums, records } = JSON.parse(readFileSync(new URL("./records.samples.json", import.meta.url), "utf8")) as {
  enums: Record<string, string[]>;
  records: Record<string, unknown[]>;
};

const values = (name: string) => enums[name]!;

describe("dictionary keys of enumeration values", () => {
  it("exist for every value the native side can send", () => {
    const keys = [
      ...values("ProductKind").map((v) => kindKey(v as never)),
      ...values("Category").map((v) => categoryKey(v as never)),
      ...values("PluginFormat").map((v) => formatKey(v as never)),
      ...values("Os").map((v) => osKey(v as never)),
      ...values("Arch").map((v) => archKey(v as never)),
      ...values("Channel").map((v) => channelKey(v as never)),
      ...values("Badge").map((v) => badgeKey(v as never)),
      ...values("ProductState").map((v) => stateKey(v as never)),
      ...values("PrimaryAction").map((v) => actionKey(v as never)),
      ...values("SecondaryAction").map((v) => secondaryKey(v as never)),
      ...(records.ActionReason as ActionReason[]).map(reasonKey),
      ...values("IpcErrorCode").map(errorKey),
      ...values("AnnouncementKind").map((v) => announcementKindKey(v as never)),
      ...values("DownloadState").map((v) => `product.download.state_${v}`),
      ...values("DownloadTaskError").flatMap((v) => [`product.download.retry_${v}`, `product.download.error_${v}`]),
      ...values("DownloadKind").map((v) => `product.download.kind_${v}`),
      ...values("CatalogConnection").map((v) => `product.download.connection_${v}`),
      ...["done", "current", "failed", "next"].map((v) => `product.download.phase_${v}`),
    ];
    expect(keys.filter((key) => !Object.hasOwn(sharedMessages, key))).toEqual([]);
    expect((records.ActionReason as ActionReason[]).length).toBe(27);
  });

  it.each([
    [reasonKey({ code: "os_too_old", required: "10.0.22000" }), "product.reason.os_too_old"],
    [errorKey("conflict"), "error.conflict"],
    [stateKey("updatable"), "product.state.updatable"],
    [badgeKey("new"), "product.badge.new"],
  ])("%s", (key, expected) => {
    expect(key).toBe(expected);
  });
});
