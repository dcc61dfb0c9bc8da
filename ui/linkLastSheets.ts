// Style sheets that a page links after all of its other sheets, each as a file of its own: the
// global sheet so that its rules win over the page's at equal specificity, and a page's own
// sheet that is empty (Vite drops an empty sheet and merges the others into shared chunks).
import { createHash } from "node:crypto";
import { readFile } from "node:fs/promises";
import { basename, extname, resolve } from "node:path";
import { transformWithEsbuild, type Plugin } from "vite";

/** `pages`: for each page's file name, its last sheets in order, as paths from `root`. */
export function linkLastSheets(root: string, pages: Record<string, string[]>): Plugin {
  const emitted = new Map<string, string>(); // sheet path -> its file name under the output
  return {
    name: "tessaline:link-last-sheets",
    apply: "build",
    async buildStart() {
      for (const sheet of new Set(Object.values(pages).flat())) {
        const path = resolve(root, sheet);
        this.addWatchFile(path);
        const { code } = await transformWithEsbuild(await readFile(path, "utf8"), path, {
          minify: true,
        });
        // The build suffix of Vite's own files: eight characters of the content's hash.
        const hash = createHash("sha256").update(code).digest("base64url").slice(0, 8);
        const fileName = `assets/${basename(sheet, extname(sheet))}-${hash}.css`;
        this.emitFile({ type: "asset", fileName, source: code });
        emitted.set(sheet, fileName);
      }
    },
    transformIndexHtml: {
      // After Vite has linked the page's own sheets.
      order: "post",
      handler(_html, ctx) {
        return (pages[basename(ctx.filename)] ?? []).map((sheet) => ({
          tag: "link",
          attrs: { rel: "stylesheet", crossorigin: true, href: `/${emitted.get(sheet)}` },
          injectTo: "head" as const,
        }));
      },
    },
  };
}
