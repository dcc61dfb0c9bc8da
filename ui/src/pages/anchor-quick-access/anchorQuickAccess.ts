import { createApp } from "vue";
import AnchorQuickAccessPage from "./AnchorQuickAccessPage.vue";
import { presentQuickAccess } from "@/components/quick-access/presentQuickAccess";

createApp(AnchorQuickAccessPage).mount("#app");
void presentQuickAccess(true);
