import { createApp } from "vue";
import AnchorPage from "./AnchorPage.vue";
// Linked after the anchor's own styles, as on the other stand-alone pages.
import "@/styles/global.css";

createApp(AnchorPage).mount("#app");
