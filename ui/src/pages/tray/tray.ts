import { createApp } from "vue";
import TrayQuickAccessPage from "./TrayQuickAccessPage.vue";
import { presentQuickAccess } from "@/components/quick-access/presentQuickAccess";

createApp(TrayQuickAccessPage).mount("#app");
void presentQuickAccess(false);
