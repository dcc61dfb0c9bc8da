import { createApp } from "vue";
import TrayQuickAccessPage from "./TrayQuickAccessPage.vue";
import { presentQuickAccess } from "@/components/quick-access/presentQuickAccess";
import "@/styles/tray.css";
// Linked last so its rules win over the components' at equal specificity.
import "@/styles/global.css";

createApp(TrayQuickAccessPage).mount("#app");
void presentQuickAccess(false);
