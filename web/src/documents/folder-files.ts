/**
 * Which browser folder each write handle of a folder file came from. A browser
 * tab's path is only folder-relative, so the same path in two folders names two
 * files; the handle's folder tells them apart. Lives as long as the handles do.
 */
const fileFolders = new Map<string, string>();

/** Notes that the write handle under `fileToken` reaches a file of the folder under `folderToken`. */
export function rememberFolderFile(fileToken: string, folderToken: string): void {
  fileFolders.set(fileToken, folderToken);
}

/** The token of the folder whose file the write handle reaches, or null when none is known. */
export function folderOfFile(fileToken: string | null): string | null {
  return fileToken === null ? null : (fileFolders.get(fileToken) ?? null);
}
