/** What the stage shows when no document is open. */
import type { MouseEvent } from "react";
import { isDesktopShell, loadShellServices } from "../platform/desktop";
import { productName, productSiteLabel, productSiteUrl } from "./product";

/** Handlers of the welcome view's actions. */
export interface WelcomeViewProps {
  onNew(): void;
  onOpen(): void;
  onGuide(): void;
}

/** Opens the product's web site outside the page: the system browser on the desktop, a new window elsewhere. */
export function openProductSite(event: MouseEvent<HTMLAnchorElement>): void {
  event.preventDefault();
  if (isDesktopShell()) {
    loadShellServices()
      .then((services) => services.openExternalUrl(productSiteUrl))
      .catch(() => {});
    return;
  }
  window.open(productSiteUrl, "_blank", "noopener,noreferrer");
}

/** The welcome view with the product name and the first actions. */
export function WelcomeView({ onNew, onOpen, onGuide }: WelcomeViewProps) {
  return (
    <div className="welcome" data-testid="welcome">
      <h1>{productName}</h1>
      <p>Markdown formats itself as you type.</p>
      <p className="welcome-site">
        <a href={productSiteUrl} onClick={openProductSite}>
          {productSiteLabel}
        </a>
      </p>
      <div className="welcome-actions">
        <button type="button" className="button primary" onClick={onNew}>
          New document
        </button>
        <button type="button" className="button" onClick={onOpen}>
          Open file
        </button>
        <button type="button" className="text-button" onClick={onGuide}>
          Read the guide
        </button>
      </div>
    </div>
  );
}
