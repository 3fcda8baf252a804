export default function Music() {
  return null;
}
