export default function SystemHealth() {
  return null;
}
