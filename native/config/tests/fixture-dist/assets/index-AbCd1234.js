import "./vendor-Xy_z-123.js";
console.log("fixture main");
