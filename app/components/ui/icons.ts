// Path data of the solid icons, drawn for a 24-unit box.
export const windowMinimize = "M4 11h16v2H4Z";
export const windowMaximize =
  "M7.5 4h9A3.5 3.5 0 0 1 20 7.5v9a3.5 3.5 0 0 1-3.5 3.5h-9A3.5 3.5 0 0 1 4 16.5v-9A3.5 3.5 0 0 1 7.5 4Zm0 2A1.5 1.5 0 0 0 6 7.5v9A1.5 1.5 0 0 0 7.5 18h9a1.5 1.5 0 0 0 1.5-1.5v-9A1.5 1.5 0 0 0 16.5 6Z";
export const windowClose =
  "M6.4 5 12 10.6 17.6 5 19 6.4 13.4 12 19 17.6 17.6 19 12 13.4 6.4 19 5 17.6 10.6 12 5 6.4Z";
// An arrow that bends back over to the right.
export const redo = "M11 7a8 8 0 0 0-7.9 9.4l2-.4A6 6 0 0 1 11 9a6 6 0 0 1 4.6 2.1L13 13.7h7.5V6.2l-3.5 3.5A8 8 0 0 0 11 7Z";
export const plus = "M11 4h2v7h7v2h-7v7h-2v-7H4v-2h7Z";
export const chevronRight = "M9.3 5.3 16 12l-6.7 6.7-1.4-1.4 5.3-5.3-5.3-5.3Z";
export const chevronDown = "M6.7 8.3 12 13.6l5.3-5.3 1.4 1.4-6.7 6.7-6.7-6.7Z";
export const paperPlane = "M2 21 23 12 2 3v7l15 2-15 2Z";
export const trash = "M9 3h6l1 1h4v2H4V4h4Zm-3 5h12l-1 13H7Z";
// Two panes side by side: a tab taken apart.
export const split = "M3 5h8v14H3Zm10 0h8v14h-8Z";
export const gear =
  "M10 2h4l.6 2.6 1.8.8 2.3-1.4 2.8 2.8-1.4 2.3.8 1.8L22 10v4l-2.6.6-.8 1.8 1.4 2.3-2.8 2.8-2.3-1.4-1.8.8L14 22h-4l-.6-2.6-1.8-.8-2.3 1.4-2.8-2.8 1.4-2.3-.8-1.8L2 14v-4l2.6-.6.8-1.8-1.4-2.3 2.8-2.8 2.3 1.4 1.8-.8ZM12 8.5a3.5 3.5 0 1 0 0 7 3.5 3.5 0 0 0 0-7Z";
