export default "lazy chunk";
