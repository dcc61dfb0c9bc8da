import { createApp } from "vue";
import AnchorPage from "./AnchorPage.vue";

createApp(AnchorPage).mount("#app");
