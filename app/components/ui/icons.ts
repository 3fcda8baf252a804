// Path data of the solid icons, drawn for a 24-unit box.
export const windowMinimize = "M4 11h16v2H4Z";
export const windowMaximize =
  "M7.5 4h9A3.5 3.5 0 0 1 20 7.5v9a3.5 3.5 0 0 1-3.5 3.5h-9A3.5 3.5 0 0 1 4 16.5v-9A3.5 3.5 0 0 1 7.5 4Zm0 2A1.5 1.5 0 0 0 6 7.5v9A1.5 1.5 0 0 0 7.5 18h9a1.5 1.5 0 0 0 1.5-1.5v-9A1.5 1.5 0 0 0 16.5 6Z";
export const windowClose = "M6.4 5 12 10.6 17.6 5 19 6.4 13.4 12 19 17.6 17.6 19 12 13.4 6.4 19 5 17.6 10.6 12 5 6.4Z";
// An arrow that bends back over to the right.
export const redo =
  "M11 7a8 8 0 0 0-7.9 9.4l2-.4A6 6 0 0 1 11 9a6 6 0 0 1 4.6 2.1L13 13.7h7.5V6.2l-3.5 3.5A8 8 0 0 0 11 7Z";
export const plus = "M11 4h2v7h7v2h-7v7h-2v-7H4v-2h7Z";
export const chevronRight = "M9.3 5.3 16 12l-6.7 6.7-1.4-1.4 5.3-5.3-5.3-5.3Z";
export const chevronDown = "M6.7 8.3 12 13.6l5.3-5.3 1.4 1.4-6.7 6.7-6.7-6.7Z";
export const paperPlane = "M2 21 23 12 2 3v7l15 2-15 2Z";
// Two panes side by side: a tab taken apart.
export const split = "M3 5h8v14H3Zm10 0h8v14h-8Z";
export const gear =
  "M10 2h4l.6 2.6 1.8.8 2.3-1.4 2.8 2.8-1.4 2.3.8 1.8L22 10v4l-2.6.6-.8 1.8 1.4 2.3-2.8 2.8-2.3-1.4-1.8.8L14 22h-4l-.6-2.6-1.8-.8-2.3 1.4-2.8-2.8 1.4-2.3-.8-1.8L2 14v-4l2.6-.6.8-1.8-1.4-2.3 2.8-2.8 2.3 1.4 1.8-.8ZM12 8.5a3.5 3.5 0 1 0 0 7 3.5 3.5 0 0 0 0-7Z";
export const home = "M12 3 2 11h3v10h5v-6h4v6h5V11h3Z";
// Two speech bubbles.
export const relay =
  "M3 3h11a2 2 0 0 1 2 2v7a2 2 0 0 1-2 2H8l-4 3v-3H3a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2Zm15 5h3a2 2 0 0 1 2 2v7a2 2 0 0 1-2 2h-1v3l-4-3h-5a2 2 0 0 1-2-2v-1h5a4 4 0 0 0 4-4Z";
export const music = "M10 3h11v13.5a3.5 3.5 0 1 1-2-3.2V8h-7v10.5a3.5 3.5 0 1 1-2-3.2Z";
export const video = "M3 5h12a2 2 0 0 1 2 2v2.5l5-3.5v12l-5-3.5V17a2 2 0 0 1-2 2H3a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2Z";
// Three sliders.
export const settings =
  "M2 5h11V3h3v6h-3V7H2Zm16 0h4v2h-4ZM2 11h4V9h3v6H6v-2H2Zm9 0h11v2H11ZM2 17h11v-2h3v6h-3v-2H2Zm16 0h4v2h-4Z";
export const sidebar =
  "M4 3h16a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2Zm0 2v14h5V5Zm7 0v14h9V5Z";
export const download = "M11 3h2v9.6l3.3-3.3 1.4 1.4-5.7 5.7-5.7-5.7 1.4-1.4 3.3 3.3ZM4 18h16v3H4Z";
export const logOut = "M3 3h10v2H5v14h8v2H3Zm13.3 4.3 1.4-1.4 6.1 6.1-6.1 6.1-1.4-1.4 3.7-3.7H9v-2h11Z";
export const share =
  "M18 2a3 3 0 1 1-2.2 5l-6.9 3.6a3 3 0 0 1 0 2.8l6.9 3.6a3 3 0 1 1-.8 2A3 3 0 0 1 15 19l-7-3.6a3 3 0 1 1 0-5.4L15 6.4a3 3 0 0 1 3-4.4Z";
export const trash = "M9 2h6l1 2h5v2H3V4h5Zm-4 6h14l-1.2 14H6.2Z";
export const user = "M12 2a5 5 0 1 1 0 10 5 5 0 0 1 0-10ZM3 22a9 8 0 0 1 18 0Z";
export const star = "M12 2l3 6.5 7 .8-5.2 4.8 1.4 7L12 17.6l-6.2 3.5 1.4-7L2 9.3l7-.8Z";
export const podium = "M9 6h6v16H9ZM2 12h6v10H2Zm14 4h6v6h-6Z";
