import { createApp } from "vue";
import AnchorQuickAccessPage from "./AnchorQuickAccessPage.vue";
import "@/styles/tray.css";
// Linked last so its rules win over the components' at equal specificity.
import "@/styles/global.css";

createApp(AnchorQuickAccessPage).mount("#app");
