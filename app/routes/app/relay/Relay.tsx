export default function Relay() {
  return null;
}
