import "@harventa/ui/styles.css";
import "./styles.css";
import { mountLauncher } from "./bootstrap";

mountLauncher(document.getElementById("root"));
