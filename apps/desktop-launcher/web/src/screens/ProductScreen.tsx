import { ProductDetailView, QueryView, Skeleton, Stack, useI18n } from "@harventa/ui";
import { useApi } from "../apiContext";
import { productHref, routeHref } from "../router";
import { useLauncherActions, useLauncherQuery, useLauncherState } from "../store/launcherContext";
import { QUERY_KEYS } from "../store/queryCache";

const PRODUCT_SKELETON = (
  <Stack gap="md">
    <Skeleton variant="title" />
    <Skeleton variant="text" lines={3} />
    <Skeleton variant="block" />
  </Stack>
);

export function ProductScreen({ id }: { id: string }) {
  const { t } = useI18n();
  const api = useApi();
  const busyProduct = useLauncherState((state) => state.busyProduct);
  const { runCommand, openLink } = useLauncherActions();
  const product = useLauncherQuery(QUERY_KEYS.product(id), () => api.getProduct(id));
  return (
    <div className="hvt-page">
      <a className="hvt-link" href={routeHref({ name: "catalog" })}>
        {t("launcher.product.back")}
      </a>
      <QueryView query={product} skeleton={PRODUCT_SKELETON}>
        {(detail) => (
          <ProductDetailView
            detail={detail}
            busy={busyProduct === detail.card.product_id}
            onCommand={(action) => runCommand(detail.card, action)}
            onOpenLink={openLink}
            productHref={productHref}
          />
        )}
      </QueryView>
    </div>
  );
}
