/** One level of the file pane's tree, drawn recursively for open folders. */
import { ChevronDown, ChevronRight, FileText, Folder, FolderOpen, Trash } from "lucide-react";
import type { FileTreeNode } from "../documents/paths";
import { NewFileForm } from "./NewFileForm";

/** The nodes of one level and everything the rows need. */
export interface FileTreeProps {
  nodes: readonly FileTreeNode[];
  depth: number;
  expanded: ReadonlySet<string>;
  selectedDirectory: string;
  activeRelative: string | null;
  creating: boolean;
  onActivateFolder(folder: string): void;
  onOpenFile(relative: string): void;
  onDelete(relative: string): void;
  onCreate(typed: string): void;
  onCancelCreate(): void;
}

const stroke = { strokeWidth: 1.75, "aria-hidden": true } as const;

/** The rows of one folder level. */
export function FileTree(props: FileTreeProps) {
  const { nodes, depth, expanded, selectedDirectory, activeRelative } = props;
  const padding = { paddingLeft: 8 + 14 * depth };
  return (
    <>
      {nodes.map((node) => {
        if (node.kind === "folder") {
          const open = expanded.has(node.relativePath);
          return (
            <div role="none" key={node.relativePath}>
              <button
                type="button"
                className={node.relativePath === selectedDirectory ? "file-row is-selected" : "file-row"}
                role="treeitem"
                aria-expanded={open}
                data-testid="file-row"
                data-path={node.relativePath}
                data-kind="folder"
                style={padding}
                onClick={() => props.onActivateFolder(node.relativePath)}
              >
                {open ? <ChevronDown size={14} {...stroke} /> : <ChevronRight size={14} {...stroke} />}
                {open ? <FolderOpen size={15} {...stroke} /> : <Folder size={15} {...stroke} />}
                <span className="file-row-name">{node.name}</span>
              </button>
              {open ? (
                <div role="group">
                  {props.creating && selectedDirectory === node.relativePath ? (
                    <NewFileForm depth={depth + 1} onCreate={props.onCreate} onCancel={props.onCancelCreate} />
                  ) : null}
                  <FileTree {...props} nodes={node.children} depth={depth + 1} />
                </div>
              ) : null}
            </div>
          );
        }
        return (
          <div
            key={node.relativePath}
            className={node.relativePath === activeRelative ? "file-row is-active" : "file-row"}
            role="treeitem"
            data-testid="file-row"
            data-path={node.relativePath}
            data-kind="file"
            style={padding}
          >
            <button type="button" className="file-row-main" onClick={() => props.onOpenFile(node.relativePath)}>
              <FileText size={15} {...stroke} />
              <span className="file-row-name">{node.name}</span>
            </button>
            <button
              type="button"
              className="file-delete"
              data-testid="delete-file"
              aria-label={`Delete ${node.name}`}
              onClick={() => props.onDelete(node.relativePath)}
            >
              <Trash size={14} {...stroke} />
            </button>
          </div>
        );
      })}
    </>
  );
}
