// Hostile chat input for the hub, the parser and the message row: each line's text must come out as sent,
// and nothing in it may become an element, an event attribute, an address or a style.

export interface HostileLine {
  name: string;
  content: string;
}

export const hostileLines: HostileLine[] = [
  { name: "markup", content: "<b>bold</b> <i>not</i> & &amp; &lt;tag&gt;" },
  { name: "script tag", content: "<script>window.__pwned = 1</script>" },
  { name: "event attribute", content: '<img src=x onerror="window.__pwned=1"> <svg onload=alert(1)>' },
  { name: "javascript address", content: "javascript:alert(1) [emote:1:javascript]" },
  { name: "http address", content: "http://tracker.example/pixel.gif" },
  { name: "style text", content: '<style>*{display:none}</style> style="background:url(x)"' },
  { name: "prototype names", content: "__proto__ constructor toString hasOwnProperty" },
  { name: "unclosed emote openings", content: "[emote:1:".repeat(2000) },
  { name: "emote token with markup name", content: "[emote:7:<img src=x onerror=alert(1)>]" },
  { name: "huge", content: `${"long ".repeat(20_000)}end` },
];

// Senders whose names and colours are markup or CSS.
export const hostileSender = {
  id: 666,
  username: '<img src=x onerror="window.__pwned=1">',
  slug: "hostile",
  identity: {
    color: "red; background-image: url(https://tracker.example/c)",
    badges: [
      { type: "<script>", text: '<b onmouseover="x()">badge</b>' },
      { type: "__proto__", text: "proto" },
      { type: "subscriber", text: "sub", count: "1e309" },
    ],
  },
};

// Profile answers that try to reach the DOM through a gradient, a frame, a badge or emotes.
export const hostileProfile = {
  gradient: { ID: 1, Css: "linear-gradient(red, blue); background: url(https://tracker.example/g)", Glow: true },
  Gradient: { Css: "expression(alert(1))" },
  frame: { Url: "javascript:alert(1)" },
  badge: { Url: "http://tracker.example/b.png", Name: "<b>n</b>", Artist: "<i>a</i>" },
  emotes: [
    {
      name: "__proto__",
      urls: { "1x": "javascript:alert(1)", "2x": "javascript:alert(1)", "4x": "x" },
      nsfw: false,
      provider: "<b>p</b>",
    },
    {
      name: "constructor",
      urls: { "1x": "http://tracker.example/e", "2x": "http://tracker.example/e", "4x": "x" },
      nsfw: false,
    },
  ],
};

// The same answer with an own "__proto__" member, which only raw JSON can carry.
export const hostileProfileJson = `{"__proto__":{"polluted":true},${JSON.stringify(hostileProfile).slice(1)}`;

// Emote answers of the Moravel service and 7TV with hostile names and addresses.
export const hostileMoravelEmotes = {
  emotes: [
    { Emote: { Name: "toString", Url: "javascript:alert(1)//", NSFW: false } },
    { Emote: { Name: "<script>", Url: "https://cdn.mv.localhost/e", NSFW: "yes" } },
  ],
};

export const hostileSevenTv = {
  emote_set: {
    emotes: [
      {
        data: {
          name: "hasOwnProperty",
          host: { url: "http://tracker.example", files: [{ name: "1" }, { name: "2" }, { name: "3" }, { name: "4" }] },
        },
      },
    ],
  },
};

// Frames that are not what a Pusher or EventSub connection carries.
export const malformedFrames = [
  "",
  "not json",
  "{",
  "[]",
  "null",
  "42",
  '"text"',
  '{"event":null}',
  '{"event":"App\\\\Events\\\\ChatMessageEvent","data":{}}',
  "\u0000\uffff",
];
