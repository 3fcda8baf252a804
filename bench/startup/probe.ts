import { Launched, MINIBROWSER } from "../../tests/e2e/harness";
const l = await Launched.start({ keepFolder: true, browser: { binary: MINIBROWSER, args: ["--automation"] } });
console.log(Date.now() - l.launchedAt, l.desktop.folders.root);
await l.stop();
