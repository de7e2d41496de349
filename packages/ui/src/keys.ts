import type {
  ActionReason,
  AnnouncementKind,
  Arch,
  Badge,
  Category,
  Channel,
  HostArch,
  Os,
  PluginFormat,
  PrimaryAction,
  ProductKind,
  ProductState,
  SecondaryAction,
} from "./records";

// Dictionary keys of enumeration values: a prefix and the value's name.
export const kindKey = (kind: ProductKind) => `product.kind.${kind}`;
export const categoryKey = (category: Category) => `product.category.${category}`;
export const formatKey = (format: PluginFormat) => `product.format.${format}`;
export const osKey = (os: Os) => `product.os.${os}`;
export const archKey = (arch: Arch | HostArch) => `product.arch.${arch}`;
export const badgeKey = (badge: Badge) => `product.badge.${badge}`;
export const stateKey = (state: ProductState) => `product.state.${state}`;
export const actionKey = (action: PrimaryAction) => `product.action.${action}`;
export const secondaryKey = (action: SecondaryAction) => `product.secondary.${action}`;
export const reasonKey = (reason: ActionReason) => `product.reason.${reason.code}`;
export const announcementKindKey = (kind: AnnouncementKind) => `announcement.kind.${kind}`;
export const channelKey = (channel: Channel) => `product.channel.${channel}`;
