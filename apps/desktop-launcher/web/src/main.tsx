import "@harventa/ui/styles.css";
import { mountLauncher } from "./bootstrap";

mountLauncher(document.getElementById("root"));
