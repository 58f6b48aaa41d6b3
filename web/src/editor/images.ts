/** Image addresses for the formatted editor: uploads become data URLs, local files display through the native read. */
import { cachedImageDataUrl } from "../documents/document-io";
import { isAbsolutePath, resolveRelativePath } from "../documents/paths";
import { isDesktopShell } from "../platform/desktop";

const passThrough = /^(https?|data|blob):/i;

/** The address to display for an image written as `url` in the document at `documentPath`. */
export async function proxyImageUrl(url: string, documentPath: string | null | undefined): Promise<string> {
  if (passThrough.test(url) || !isDesktopShell()) return url;
  const target =
    isAbsolutePath(url) || !documentPath || !isAbsolutePath(documentPath) ? url : resolveRelativePath(documentPath, url);
  if (!isAbsolutePath(target)) return url;
  try {
    return await cachedImageDataUrl(target);
  } catch {
    return url;
  }
}

/** Reads a picked, pasted or dropped image file as a data URL. */
export function readFileAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error("Could not read that image."));
    reader.readAsDataURL(file);
  });
}
