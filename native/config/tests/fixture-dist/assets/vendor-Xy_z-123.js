export const vendor = 42;
