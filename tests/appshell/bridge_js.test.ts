// The page's half of the bridge, run in Node with its placeholders filled and a scripted message handler in
// place of WebKit's: what it sends is what the program reads, so its text is checked as the program sees it.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

const source = readFileSync(new URL("../../appshell/src/bridge.js", import.meta.url), "utf8");
const MESSAGE_BYTES = 1 << 20;

interface Message {
  text: string;
  calls: { id: number; cmd: string; args: Record<string, unknown> }[];
}

type Answer = [number, unknown];

// Answers every call with its command's name unless a test scripts the replies; a reply that throws is
// WebKit's refusal of the whole message.
const answerAll = (message: Message): Answer[] => message.calls.map((call) => [call.id, { ok: true, value: call.cmd }]);

function startBridge(reply: (message: Message) => Answer[] = answerAll) {
  const messages: Message[] = [];
  const handler = {
    postMessage: (text: string) => {
      const message = { text, ...JSON.parse(text) } as Message;
      messages.push(message);
      try {
        return Promise.resolve(JSON.stringify(reply(message)));
      } catch (error) {
        return Promise.reject(error);
      }
    },
  };
  const window: Record<string, unknown> = { webkit: { messageHandlers: { sablo: handler } } };
  const document = { addEventListener: () => {} };
  const filled = source
    .replace("__NAMES__", JSON.stringify({ bridge: "bridge", deliver: "deliver", handler: "sablo" }))
    .replace("__SERVICES__", "{}")
    .replace("__KEY__", JSON.stringify("the-key"));
  new Function("window", "document", filled)(window, document);
  const bridge = window.bridge as { invoke: (cmd: string, args?: object) => Promise<unknown> };
  return { invoke: bridge.invoke, messages };
}

// The UTF-8 length of a call as the page writes it, for the calls of these tests, whose text is well formed.
const callBytes = (id: number, cmd: string, args: object) => Buffer.byteLength(JSON.stringify({ id, cmd, args }));

describe("the page's bridge script", () => {
  it("sends the key, the page and the calls of one turn in one message", async () => {
    const { invoke, messages } = startBridge();
    await expect(Promise.all([invoke("first", { n: 1 }), invoke("second")])).resolves.toEqual(["first", "second"]);
    expect(messages).toHaveLength(1);
    expect(JSON.parse(messages[0].text)).toMatchObject({
      key: "the-key",
      page: expect.stringMatching(/^[0-9a-f-]{36}$/),
      calls: [
        { id: 1, cmd: "first", args: { n: 1 } },
        { id: 2, cmd: "second", args: {} },
      ],
    });
  });

  // The message's text is what the program reads as UTF-8: no escape of half a pair may reach it.
  it.each([
    ["a lone high half", "a\ud83d", "a\ufffd"],
    ["a lone low half", "\ude00b", "\ufffdb"],
    ["halves in the wrong order", "\ude00\ud83d", "\ufffd\ufffd"],
    ["a whole pair", "\ud83d\ude00", "\ud83d\ude00"],
    ["a pair cut after its first half", "\ud83d\ude00\ud83d", "\ud83d\ude00\ufffd"],
    ["a backslash before text like an escape", "\\ud83d", "\\ud83d"],
    ["a backslash before a lone half", "\\\ud83d", "\\\ufffd"],
  ])("writes %s as the program can read it", async (_, text, read) => {
    const { invoke, messages } = startBridge();
    await invoke("say", { text });
    const sent = messages[0].text;
    expect(sent).not.toMatch(/(^|[^\\])(\\\\)*\\ud[89a-f]/i);
    expect(messages[0].calls[0].args.text).toBe(read);
  });

  // Two calls share a message only while their text and the comma after each stays within the budget, as
  // counted in UTF-8: a count in UTF-16 units, or with the wrong width for a character, moves the split.
  describe.each([
    ["ASCII", "a"],
    ["two-byte characters", "é"],
    ["three-byte characters", "€"],
    ["four-byte characters", "😀"],
    ["a mix", "aé€😀"],
  ])("a message's budget with %s", (_, unit) => {
    const text = unit.repeat(5000);
    const second = callBytes(2, "b", { text });
    const padFor = (total: number) => "x".repeat(total - 2 - second - callBytes(1, "a", { pad: "" }));

    it.each([
      ["ends exactly at the budget", 0, 1],
      ["is one byte over", 1, 2],
    ])("keeps two calls together while their message %s", async (_, over, count) => {
      const { invoke, messages } = startBridge();
      await Promise.all([invoke("a", { pad: padFor(MESSAGE_BYTES + over) }), invoke("b", { text })]);
      expect(messages.map((message) => message.calls.map((call) => call.id))).toEqual(
        count === 1 ? [[1, 2]] : [[1], [2]],
      );
    });
  });

  it("sends a call of the budget's size or more in a message of its own", async () => {
    const { invoke, messages } = startBridge();
    const big = "x".repeat(MESSAGE_BYTES - callBytes(2, "big", { pad: "" }));
    await Promise.all([invoke("small"), invoke("big", { pad: big }), invoke("after")]);
    expect(messages.map((message) => message.calls.map((call) => call.cmd))).toEqual([["small"], ["big"], ["after"]]);
  });

  it("joins an answer's parts from the replies that follow", async () => {
    const whole = JSON.stringify({ ok: true, value: { title: "a long answer", items: [1, 2, 3] } });
    const parts = [whole.slice(0, 10), whole.slice(10, 30), whole.slice(30)];
    const { invoke, messages } = startBridge(() => {
      const part = parts.shift()!;
      return [[1, { part, end: parts.length === 0 }]];
    });
    await expect(invoke("large")).resolves.toEqual({ title: "a long answer", items: [1, 2, 3] });
    // The later parts come in the replies to the messages that wait for them, which carry no calls.
    expect(messages.map((message) => message.calls.length)).toEqual([1, 0, 0]);
  });

  it("rejects with the program's error, or every call of a message the program refuses", async () => {
    const answered = startBridge(() => [[1, { ok: false, error: "not allowed" }]]);
    await expect(answered.invoke("secret")).rejects.toBe("not allowed");

    const refused = startBridge(() => {
      throw new Error("the message is too large");
    });
    const calls = [refused.invoke("one"), refused.invoke("two")];
    for (const call of calls) await expect(call).rejects.toBe("the message is too large");
  });

  it("refuses a call whose arguments hold a function before anything is sent", async () => {
    const { invoke, messages } = startBridge();
    const calls = [invoke("one"), invoke("two", { run: () => {} })];
    await expect(calls[1]).rejects.toMatch(/function/);
    await expect(calls[0]).resolves.toBe("one");
    expect(messages.map((message) => message.calls.map((call) => call.cmd))).toEqual([["one"]]);
  });
});
