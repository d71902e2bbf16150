// node serve.mjs SITE PORT: serves the built page until stopped.
import {serve} from "./server.mjs";

const [root, port] = process.argv.slice(2);
await serve(root, Number(port));
