// A page whose own script loads its module scripts when it chooses: the tags Vite links are
// taken out and their addresses named in the document instead (`<script id="page-scripts">`), so
// the main page can paint its kept first frame before parsing them holds its drawing back.
import { basename } from "node:path";
import type { Plugin } from "vite";

const MODULE_SCRIPT = /<script\b[^>]*\btype="module"[^>]*\bsrc="([^"]+)"[^>]*><\/script>\s*/g;
const MODULE_PRELOAD = /<link\b[^>]*\brel="modulepreload"[^>]*\bhref="([^"]+)"[^>]*>\s*/g;

export function pageScriptsNamed(page: string): Plugin {
  return {
    name: "tessaline:page-scripts-named",
    apply: "build",
    transformIndexHtml: {
      // After Vite has linked the page's chunks.
      order: "post",
      handler(html, ctx) {
        if (basename(ctx.filename) !== page) return html;
        const scripts: string[] = [];
        const preloads: string[] = [];
        const rest = html
          .replace(MODULE_SCRIPT, (_, src: string) => (scripts.push(src), ""))
          .replace(MODULE_PRELOAD, (_, href: string) => (preloads.push(href), ""));
        if (scripts.length !== 1) throw new Error(`${page}: ${scripts.length} module scripts`);
        // Inside a script element, "<" would need escaping; Vite's addresses hold none.
        const names = JSON.stringify({ script: scripts[0], preloads }).replaceAll("<", "\\u003c");
        return rest.replace(
          "</head>",
          `<script type="application/json" id="page-scripts">${names}</script>\n  </head>`,
        );
      },
    },
  };
}
