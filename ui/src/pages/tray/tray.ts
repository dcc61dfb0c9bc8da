import { createApp } from "vue";
import TrayQuickAccessPage from "./TrayQuickAccessPage.vue";
import "@/styles/tray.css";
// Linked last so its rules win over the components' at equal specificity.
import "@/styles/global.css";

createApp(TrayQuickAccessPage).mount("#app");
