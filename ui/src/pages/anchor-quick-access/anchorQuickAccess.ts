import { createApp } from "vue";
import AnchorQuickAccessPage from "./AnchorQuickAccessPage.vue";

createApp(AnchorQuickAccessPage).mount("#app");
