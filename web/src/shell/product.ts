/** The product name shown in the window title, welcome view and page title. */
export const productName = "Penrill";
