export * from "./records";
export { COMMANDS } from "./commands";
export type { CommandName, CommandOperation } from "./commands";
export { errorKey, isIpcError, toIpcError } from "./ipcError";
export type { IpcError, IpcErrorCode, IpcIssue } from "./ipcError";
export * from "./keys";
export { useQuery } from "./useQuery";
export type { QueryResult } from "./useQuery";
export { CAROUSEL_INTERVAL_MS, CATALOG_STATUS_BUSY_POLL_MS, CATALOG_STATUS_IDLE_POLL_MS, TOAST_DURATION_MS } from "./timing";

export { MessageSyntaxError, parseMessage } from "./i18n/messageFormat";
export type { MessageNode, MessageParams } from "./i18n/messageFormat";
export { createTranslator, DEFAULT_LOCALE, makeTranslator } from "./i18n/translator";
export type { Instant, Messages, Translator } from "./i18n/translator";
export { I18nProvider, useI18n } from "./i18n/I18nProvider";
export { sharedMessages } from "./i18n/sharedMessages";

export * from "./appearance/appearance";
export { prefersReducedMotion, REDUCED_MOTION_QUERY, setMotion, subscribeMotion, useReducedMotion } from "./appearance/motion";
export { AppearancePicker } from "./appearance/AppearancePicker";
export type { AppearancePickerProps } from "./appearance/AppearancePicker";

export { ICONS } from "./kit/icons";
export type { IconName } from "./kit/icons";
export { tintOf } from "./kit/art";
export { initialsOf, monogramOf } from "./kit/initials";
export { Icon } from "./kit/Icon";
export type { IconProps, IconSize } from "./kit/Icon";
export { Badge, Button, IconButton, Spinner, StatusPill } from "./kit/Button";
export type { ButtonProps, ButtonSize, ButtonVariant, IconButtonProps, Tone } from "./kit/Button";

export { createSpring, NAV_SPRING, PRESS_SPRING, TILT_SPRING } from "./effects/spring";
export type { Spring, SpringPreset } from "./effects/spring";
export { makeDisplacementMap } from "./effects/displacementMap";
export { installRefractionFilter } from "./effects/refraction";
export { trackGlass } from "./effects/glass";
export { createTilt, trackTilt } from "./effects/tilt";
export type { Tilt } from "./effects/tilt";
export { trackPress } from "./effects/press";
export { createNavPill } from "./effects/navPill";
export type { NavPill } from "./effects/navPill";
export { useSurfaceEffects } from "./effects/useSurfaceEffects";
export { Glass } from "./effects/Glass";
export type { GlassProps } from "./effects/Glass";

export { ToastItem, ToastProvider, useToast } from "./feedback/toasts";
export type { Toast, ToastApi, ToastTone } from "./feedback/toasts";
export { CrashFallback, EmptyState, ErrorBoundary, ErrorState, LoadingRegion, Notice, Skeleton } from "./feedback/states";
export type { EmptyStateProps, ErrorStateProps, NoticeProps, SkeletonProps } from "./feedback/states";
export { ProgressBar, useMonotonicMax, wholePercent } from "./feedback/ProgressBar";
export type { ProgressBarProps } from "./feedback/ProgressBar";
export { QueryView } from "./feedback/QueryView";
export type { QueryViewProps } from "./feedback/QueryView";

export { CheckGroup, Field, RadioGroup, SearchField, SelectField, SwitchRow } from "./forms/fields";
export type { CheckGroupProps, FieldProps, Option, RadioGroupProps, SearchFieldProps, SelectFieldProps, SwitchRowProps } from "./forms/fields";
export { ConfirmDialog } from "./forms/ConfirmDialog";
export type { ConfirmDialogProps } from "./forms/ConfirmDialog";

export { AppShell, MAIN_ID, SyntheticBanner } from "./layout/AppShell";
export type { AppShellProps } from "./layout/AppShell";
export { NavList } from "./layout/NavList";
export type { NavItem, NavListProps } from "./layout/NavList";
export { CardGrid, Cluster, FilterBar, KeyValueList, Page, Panel, Section, Stack } from "./layout/blocks";
export type { CardGridProps, ClusterProps, FilterBarProps, Gap, KeyValueItem, PageProps, PanelProps, SectionProps } from "./layout/blocks";
export { Profile } from "./layout/Profile";
export type { ProfileProps } from "./layout/Profile";

export { ExternalLink } from "./content/ExternalLink";
export type { ExternalLinkProps } from "./content/ExternalLink";
export { RichTextView } from "./content/RichTextView";
export { DataTable } from "./content/DataTable";
export type { Column, DataTableProps } from "./content/DataTable";
export { Tabs } from "./content/Tabs";
export type { Tab, TabsProps } from "./content/Tabs";
export { VirtualGrid } from "./content/VirtualGrid";
export type { VirtualGridProps } from "./content/VirtualGrid";
export { ArtGlow, PlaceholderArt, ProductArt } from "./content/art";
export type { ArtGlowProps, ArtVariant, PlaceholderArtProps } from "./content/art";

export { AnnouncementAction, AnnouncementCard, AnnouncementKindBadge } from "./announcements/AnnouncementCard";
export type { AnnouncementLinks } from "./announcements/AnnouncementCard";
export { HeroCarousel } from "./announcements/HeroCarousel";

export { ProductBadges, StateBadge, useReasonText } from "./product/badges";
export { ProductActionsView } from "./product/ProductActionsView";
export type { ProductActionsViewProps, ProductCommand } from "./product/ProductActionsView";
export { ProductCardView } from "./product/ProductCardView";
export type { ProductCardViewProps } from "./product/ProductCardView";
export { ProductTile, ProductTiles } from "./product/ProductTiles";
export { Gallery } from "./product/Gallery";
export type { GalleryProps } from "./product/Gallery";
export { ProductDetailView } from "./product/ProductDetailView";
export type { ProductDetailViewProps } from "./product/ProductDetailView";

export { DownloadActivity, DownloadCard, EtaText } from "./download/DownloadCard";
export type { DownloadActivityProps, DownloadCardProps } from "./download/DownloadCard";
