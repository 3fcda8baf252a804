export default function Loader() {
  return <main id="splash-loader">Sablo</main>;
}
