export default function Clips() {
  return null;
}
