import { Page, useI18n } from "@harventa/ui";

/** A screen whose content is not built yet: its title only. */
export function PlaceholderScreen({ titleKey }: { titleKey: string }) {
  const { t } = useI18n();
  return <Page title={t(titleKey)} />;
}
