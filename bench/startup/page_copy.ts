import type { Session } from "../../driver/webdriver";

// A static copy of the page the program shows: its rendered DOM with every style rule it uses inlined, and
// none of the program's scripts, so that a plain browser draws the same page without running the program's code. The program's
// own files are named from the site's root, where a static server of the same build answers them; other
// addresses (the pictures of the fakes) stay. One small script of its own puts the scrolled lists back where
// they were.
export function savePageCopy(session: Session, scheme: string): Promise<string> {
  return session.execute<string>(
    `
    const own = arguments[0] + "://localhost/";
    const rules = [...document.styleSheets].flatMap((sheet) => {
      try { return [...sheet.cssRules].map((rule) => rule.cssText); } catch { return []; }
    });
    // Scroll offsets are no part of the DOM: marked here and restored by the copy's one script.
    const scrolled = [...document.querySelectorAll("*")].filter((element) => element.scrollTop > 0);
    for (const element of scrolled) element.setAttribute("data-copy-scroll", String(element.scrollTop));
    const copy = document.documentElement.cloneNode(true);
    for (const element of scrolled) element.removeAttribute("data-copy-scroll");
    for (const node of copy.querySelectorAll("script, link[rel=stylesheet], link[rel=modulepreload], style")) node.remove();
    const style = document.createElement("style");
    style.textContent = rules.join("\\n");
    copy.querySelector("head").append(style);
    const restore = document.createElement("script");
    restore.textContent = 'for (const e of document.querySelectorAll("[data-copy-scroll]")) e.scrollTop = Number(e.dataset.copyScroll);';
    copy.querySelector("body").append(restore);
    return ("<!DOCTYPE html>" + copy.outerHTML).replaceAll(own, "/");
  `,
    scheme,
  );
}
