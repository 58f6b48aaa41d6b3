/** The product name shown in the window title, welcome view and page title. */
export const productName = "Penrill";

/** The address of the product's web site, linked from the welcome view. */
export const productSiteUrl = "https://penrill.app/";

/** The host name shown as the web site link's text. */
export const productSiteLabel = "penrill.app";
