import { create } from "zustand";
import type { Update } from "~/lib/shell/updater";

// The application update that the poll found, in memory; it stays when the layout unmounts.
export interface UpdateState {
  update?: Update;
  setUpdate: (update: Update) => void;
}

export const useUpdateStore = create<UpdateState>()((set) => ({
  update: undefined,
  setUpdate: (update) => set({ update }),
}));
