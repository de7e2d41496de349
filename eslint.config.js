// The page and its UI kit: TypeScript's recommended rules and the rules of hooks.
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

export default tseslint.config(
  { ignores: ["**/node_modules/", "**/dist/"] },
  {
    files: ["packages/ui/src/**/*.{ts,tsx}", "apps/desktop-launcher/web/src/**/*.{ts,tsx}"],
    extends: [tseslint.configs.recommended, reactHooks.configs.flat.recommended],
  },
);
