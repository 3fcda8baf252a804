export default function Vods() {
  return null;
}
