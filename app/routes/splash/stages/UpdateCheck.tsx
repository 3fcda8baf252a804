export default function UpdateCheck() {
  return null;
}
