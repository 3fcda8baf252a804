import { invoke } from "./core";

// The desktop's save dialog: the chosen path, or null when the user cancels. The suggested name is
// made a safe file name natively, and a bare chosen name gets the active filter's first extension.
//   "plugin:dialog|save" {options: SaveDialogOptions} -> string | null

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export const save = (options: SaveDialogOptions = {}) => invoke<string | null>("plugin:dialog|save", { options });
