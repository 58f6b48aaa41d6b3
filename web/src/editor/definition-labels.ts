/** Labels of reference and footnote definitions, compared as the Markdown reader matches them. */

/** A label as references and definitions are matched: white space collapsed, case folded. */
export const normalizeLabel = (value: string) => value.replace(/[\t\n\r ]+/g, " ").trim().toLowerCase().toUpperCase();
