// What a message log holds now, oldest first, and the sequence number at a place in it: the tests' reading
// of a log, which the columns only read by sequence number.
import type { MessageLog } from "~/features/relay/stores/messageLog";

export const heldMessages = <M>(log: MessageLog<M>): M[] =>
  Array.from({ length: log.length }, (_, i) => log.bySeq(log.firstSeq + i)!);

export const seqAt = <M>(log: MessageLog<M>, index: number) => log.firstSeq + index;
