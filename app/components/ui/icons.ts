// Path data of the solid icons, drawn for a 24-unit box.
export const windowMinimize = "M4 11h16v2H4Z";
export const windowMaximize =
  "M7.5 4h9A3.5 3.5 0 0 1 20 7.5v9a3.5 3.5 0 0 1-3.5 3.5h-9A3.5 3.5 0 0 1 4 16.5v-9A3.5 3.5 0 0 1 7.5 4Zm0 2A1.5 1.5 0 0 0 6 7.5v9A1.5 1.5 0 0 0 7.5 18h9a1.5 1.5 0 0 0 1.5-1.5v-9A1.5 1.5 0 0 0 16.5 6Z";
export const windowClose =
  "M6.4 5 12 10.6 17.6 5 19 6.4 13.4 12 19 17.6 17.6 19 12 13.4 6.4 19 5 17.6 10.6 12 5 6.4Z";
// An arrow that bends back over to the right.
export const redo = "M11 7a8 8 0 0 0-7.9 9.4l2-.4A6 6 0 0 1 11 9a6 6 0 0 1 4.6 2.1L13 13.7h7.5V6.2l-3.5 3.5A8 8 0 0 0 11 7Z";
