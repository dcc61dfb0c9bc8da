import { createApp } from "vue";
import TrayQuickAccessPage from "./TrayQuickAccessPage.vue";

createApp(TrayQuickAccessPage).mount("#app");
